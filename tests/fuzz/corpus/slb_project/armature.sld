<GameFile>
  <PropertyGroup Name="stage" Type="Node" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="Node" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="hero" ctype="ArmatureNodeObjectData" IsLoop="True" IsAutoPlay="False"
                            CurrentAnimationName="walk">
            <Position X="12" Y="34"/>
            <FileData Type="Normal" Path="chars\hero.ExportJson"/>
          </AbstractNodeData>
          <AbstractNodeData Name="idle" ctype="ArmatureNodeObjectData"><FileData Path=""/></AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
